! A routine that pushes a word and returns without popping it.
.sect .text; .sect .data; .sect .bss
.sect .text
start:	call leaky
	push 0
	push 1		! exit
	sys
leaky:	push 7
	ret
