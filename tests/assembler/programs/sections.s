! Several sections, reserved space and a common block.
.sect .text; .sect .data; .sect .bss
.sect .data
a:	.word 1
	.space 4
b:	.word 2
.sect .bss
	.comm cnt,2
.sect .text
	jmp 1f
	.space 3	! written as zero bytes, jumped over
1:	mov ax,(b)
	add ax,(a)
	mov (cnt),ax
	push b-a
	push (cnt)
	push fmt
	push 127
	sys
	add sp,8
	push 0
	push 1
	sys
.sect .data
fmt:	.asciz "%d %d\n"
