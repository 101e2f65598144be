! #include: the subroutine comes from another file.
.sect .text; .sect .data
.sect .text
	mov ax,msg
	call print
	push 0
	push 1
	sys
#include "print.inc"
.sect .data
msg:	.asciz "included\n"
