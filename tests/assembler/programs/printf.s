! Formatted print: a signed and an unsigned word, a long of two words.
.sect .text; .sect .data
.sect .text
	push -1
	push 42
	push fmt
	push 127
	sys
	add sp,8
	push 2		! high word
	push 1		! low word
	push fmt2
	push 127
	sys
	add sp,8
	push 3
	push 1
	sys
.sect .data
fmt:	.asciz "%d %u\n"
fmt2:	.asciz "%ld\n"
