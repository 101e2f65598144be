! Writes bytes the terminal would act on: to its output, and as a message
! to standard error.
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push l1		! [2J in a comment
	push m1
	push 1
	push 4
	sys
	add sp,8
	push l2
	push m2
	push 2
	push 4
	sys
	add sp,8
	push 0
	push 1
	sys
.sect .data
m1:	.byte 0x41, 0xdb, 0x5b, 0x32, 0x4a, 0x7f, 0x42, 0xc3, 0xa9, 0x0a
l1 = . - m1
m2:	.ascii "bad"
	.byte 0x1b
	.ascii "[2Jthing"
l2 = . - m2
