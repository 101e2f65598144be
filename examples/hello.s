! hello.s: writes a greeting on standard output and ends with status 0.
!
!   orvan hello.s      assembles it into hello.88, hello.# and hello.$
!   kolpa hello        runs it
!   vedra hello        traces it: Enter steps one instruction, q quits
.sect .text; .sect .data; .sect .bss
.sect .text
start:	mov ax,len
	push ax		! count
	push msg	! buffer
	push 1		! standard output
	push 4		! call 4: write
	sys
	add sp,8	! the program removes its arguments itself
	push 0		! status
	push 1		! call 1: exit
	sys
.sect .data
msg:	.ascii "Hello, world\n"
len = . - msg
