! Copies its input to its output a character at a time; the status is the
! number of lines.
.sect .text; .sect .data; .sect .bss
.sect .text
start:	xor si,si
next:	push 117	! get a character
	sys
	add sp,2
	or ax,ax
	js done		! the end of input is -1
	cmp ax,'\n'
	jne put
	inc si
put:	push ax
	push 122	! put a character
	sys
	add sp,4
	jmp next
done:	push si
	push 1		! exit
	sys
