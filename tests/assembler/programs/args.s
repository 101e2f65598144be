! Program arguments and string instructions: each argument is copied from
! the stack segment into the data segment (LODSB with a segment override),
! then printed; a string is copied with REP MOVSB.
.sect .text; .sect .data; .sect .bss
.sect .text
start:	mov bp,sp
	mov cx,(bp)		! the argument count
	push ds
	pop es
	mov di,2
next:	jcxz done
	mov si,(bp)(di)		! offset of the argument's text in the stack segment
	push di
	mov di,buf
copy:	sseg lodsb
	stosb
	testb al,al
	jne copy
	push buf
	push fmt
	push 127
	sys
	add sp,6
	pop di
	add di,2
	dec cx
	jmp next
done:	mov si,msg
	mov di,buf2
	mov cx,msglen
	cld
	rep movsb
	push buf2
	push fmt
	push 127
	sys
	add sp,6
	push 0
	push 1
	sys
.sect .data
fmt:	.asciz "%s\n"
msg:	.asciz "copied"
msglen = . - msg
.sect .bss
buf:	.space 100
buf2:	.space 20
