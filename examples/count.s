! count.s: reading the input to its end.
!
! Call 117 returns the next input character in AX, or -1 once the input
! has ended.  The program counts characters, words and lines until then and
! prints the three counts.  Typed at a terminal, control-D at the start of
! a line ends the input.
!
!   orvan count.s
!   kolpa count < count.in
!   vedra count        count.i is the input, then type more lines and end
!                      them with control-D; count.t stops at the label done
.sect .text; .sect .data; .sect .bss
.sect .text
start:	xor si,si		! SI: characters
	xor di,di		! DI: words
	xor bx,bx		! BX: lines
	xor dx,dx		! DX: in a word
next:	push 117		! getchar
	sys
	add sp,2
	cmp ax,-1
	je done
	inc si
	cmp ax,'\n'
	jne 1f
	inc bx
! blanks, tabs and newlines end a word
1:	cmp ax,' '
	jle 2f
	or dx,dx
	jne next		! the same word
	inc di			! a new word
	mov dx,1
	jmp next
2:	xor dx,dx
	jmp next
done:	push si
	push di
	push bx
	push fmt
	push 127		! printf
	sys
	add sp,8
	push 0
	push 1			! exit
	sys
.sect .data
fmt:	.asciz "%d lines, %d words, %d characters\n"
