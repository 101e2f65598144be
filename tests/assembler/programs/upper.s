! Input to end of file: copies standard input in upper case and counts
! the lines.
.sect .text; .sect .data
.sect .text
next:	push 117	! get a character
	sys
	add sp,2
	cmp ax,-1
	je done
	cmp ax,'\n'
	jne 1f
	inc (lines)
1:	cmp ax,'a'
	jl 2f
	cmp ax,'z'
	jg 2f
	sub ax,'a'-'A'
2:	push ax
	push 122	! put a character
	sys
	add sp,4
	jmp next
done:	push (lines)
	push fmt
	push 127
	sys
	add sp,6
	push 0
	push 1
	sys
.sect .data
lines:	.word 0
fmt:	.asciz "%d lines\n"
