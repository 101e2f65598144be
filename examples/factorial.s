! factorial.s: recursion, and the call depth shown by vedra.
!
! fact(n) calls itself with n-1 until n is 1, each call with its own frame
! (the argument at 4(BP), the return address at 2(BP)).  In vedra the panel
! left of the output shows the calls in progress, innermost on top, each
! with the label and line it was called from; the stack column marks each
! return address with its depth.  The commands for calls:
!   +   run to the start of the next call       -   run until this one returns
!   =   step over a call                        /fact   run to the label fact
!
!   orvan factorial.s
!   kolpa factorial
!   vedra factorial    factorial.t runs to fact and goes three calls deep
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push 5
	call fact		! AX = fact(5)
	add sp,2
	push ax
	push 5
	push fmt
	push 127		! printf
	sys
	add sp,6
	push 0
	push 1			! exit
	sys

! AX = fact(n): n * fact(n-1), 1 for n <= 1
fact:	push bp
	mov bp,sp
	mov ax,4(bp)		! n
	cmp ax,1
	jg 1f
	mov ax,1		! n <= 1: 1
	jmp 2f
1:	dec ax
	push ax
	call fact		! AX = fact(n-1)
	add sp,2
	mul 4(bp)		! DX:AX = AX * n
2:	pop bp
	ret
.sect .data
fmt:	.asciz "%d! = %d\n"
