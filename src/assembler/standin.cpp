// Stand-in for the grammar until it exists: reads the whole token stream
// of a pass and counts its lines, so that the passes, the token file and the
// output files run end to end.
#include "driver.h"
#include "tokens.h"

Yystype yylval;

int yyparse()
{
    int t;
    while ((t = yylex()) != 0)
        if (t == '\n')
            drv.lineno++;
    return 0;
}
