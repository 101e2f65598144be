! lower.s: keywords in lower case.
!
! orvan turns every lower-case mnemonic, register and directive into upper
! case before it assembles, so mov ax,bx is MOV AX,BX.  It leaves alone:
!  - comments and strings: "mov ax" below is printed as written;
!  - a word with an upper-case letter, a digit or "_" in it or right
!    before it: Mov, ax2 and sum_up are names, not keywords (but in _sal
!    only the s is guarded: it becomes _sAL);
! So no label may be a keyword in lower case (loop: fails, loop1: is
! fine).  Names are case sensitive: total and Total are two labels.
! kwfold goes the other way, upper to lower case:  kwfold < lower.$
!
!   orvan lower.s      vedra shows the folded source, in upper case
!   kolpa lower
.sect .text; .sect .data; .sect .bss
.sect .text
start:	mov cx,5
	xor ax,ax
loop1:	add ax,cx		! 5+4+3+2+1
	loop loop1
	mov (total),ax
	mov (Total),10
	call sum_up
	push ax2
	push ax
	push fmt
	push 127
	sys
	add sp,6
	push 0
	push 1
	sys
! AX := total + Total
sum_up:	mov ax,(total)
	add ax,(Total)
	ret
.sect .data
total:	.word 0
Total:	.word 0
ax2 = 2
fmt:	.asciz "mov ax: total + Total = %d, ax2 = %d\n"
