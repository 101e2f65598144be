! Adds up a table through a subroutine, prints the sum, then calls two
! levels deep.
.sect .text; .sect .data; .sect .bss
.sect .text
start:	mov bx,table
	mov cx,3
	xor ax,ax
next:	call addone
	loop next
	push ax
	push fmt
	push 127	! formatted print
	sys
	add sp,6
	call outer
	push 0
	push 1		! exit
	sys
addone:	add ax,(bx)
	add bx,2
	ret
outer:	call inner
	ret
inner:	push ax
	pop ax
	ret
.sect .data
table:	.word 10, 20, -1
fmt:	.asciz "sum %d\n"
text:	.ascii "AB\tz"
