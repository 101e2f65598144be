! Recursion: fib(20) with a frame per call.
.sect .text; .sect .data
.sect .text
	push 20
	call fib
	add sp,2
	push ax
	push fmt
	push 127
	sys
	add sp,6
	push 0
	push 1
	sys

! fib(n): n below 2 is itself, else fib(n-1) + fib(n-2)
fib:	push bp
	mov bp,sp
	push bx
	mov ax,4(bp)
	cmp ax,2
	jl 9f
	dec ax
	push ax
	call fib
	add sp,2
	mov bx,ax
	mov ax,4(bp)
	sub ax,2
	push ax
	call fib
	add sp,2
	add ax,bx
9:	pop bx
	pop bp
	ret
.sect .data
fmt:	.asciz "fib(20) = %d\n"
