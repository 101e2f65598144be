! The program the tracer's fuzz target traces: reads lines (call 3) and
! characters (call 117) to the end of its input, counts them in a
! subroutine, echoes them to standard output and error, and prints the
! counts.
.sect .text; .sect .data; .sect .bss
.sect .text
start:	xor si,si
again:	push 16
	push buf
	push 0
	push 3		! read a line piece
	sys
	add sp,8
	or ax,ax
	jle chars
	mov cx,ax
	call count
	push cx
	push buf
	push 1
	push 4		! write to standard output
	sys
	add sp,8
	push cx
	push buf
	push 2
	push 4		! and to the message line
	sys
	add sp,8
	jmp again
chars:	push 117	! get a character
	sys
	add sp,2
	or ax,ax
	js done
	push ax
	push 122	! put it
	sys
	add sp,4
	inc si
	jmp chars
done:	push si
	push (total)
	push fmt
	push 127	! print the counts
	sys
	add sp,8
	push 0
	push 1		! exit
	sys
count:	push ax
	add (total),cx
	inc si
	pop ax
	ret
.sect .data
total:	.word 0
fmt:	.asciz "%d %d\n"
.sect .bss
buf:	.space 16
