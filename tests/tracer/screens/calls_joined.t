20b
/inn