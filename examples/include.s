! include.s: #include of a shared definitions file.
!
! The line  #include "sys.inc"  is replaced by the lines of sys.inc before
! the program is assembled, so the call numbers get names (PRINTF, EXIT)
! that every program can share.  orvan opens the file relative to the
! current directory, so run it from the examples folder:
!
!   orvan include.s     prints "Include file found sys.inc" as well
!   kolpa include
!   vedra include       the included lines are part of the source shown
#include "sys.inc"
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push WRITE
	push STDOUT
	push EXIT
	push fmt
	push PRINTF
	sys
	add sp,10
	push 0
	push EXIT
	sys
.sect .data
fmt:	.asciz "exit is call %d, stdout is descriptor %d, write is call %d\n"
