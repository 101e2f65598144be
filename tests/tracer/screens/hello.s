! Greets, with a tab in the text, and ends with status 0.
.sect .text; .sect .data; .sect .bss
.sect .text
start:	mov ax,len
	push ax
	push greet
	push 1		! standard output
	push 4		! write
	sys
	add sp,8
	push 0
	push 1		! exit
	sys
.sect .data
greet:	.ascii "Hi\tthere\n"
len = . - greet
