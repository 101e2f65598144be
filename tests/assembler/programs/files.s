! Files: create, write, close, open, read back and print.
.sect .text; .sect .data; .sect .bss
.sect .text
	push 0644
	push name
	push 8		! creat
	sys
	add sp,6
	mov bx,ax
	push 5
	push text
	push bx
	push 4		! write
	sys
	add sp,8
	push bx
	push 6		! close
	sys
	add sp,4
	push 0
	push name
	push 5		! open for reading
	sys
	add sp,6
	mov bx,ax
	push 100
	push buf
	push bx
	push 3		! read
	sys
	add sp,8
	push ax		! the count read
	push buf
	push 1
	push 4		! write to standard output
	sys
	add sp,8
	push 0
	push 1
	sys
.sect .data
name:	.asciz "t.txt"
text:	.ascii "data\n"
.sect .bss
buf:	.space 100
