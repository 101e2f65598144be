! format.s: formatted scan and print (system calls 125 and 127).
!
! Reads one line with call 3, scans two numbers and a word out of it with
! call 125 (like sscanf: the text, the format, then one address per
! conversion), and prints them with call 127 (like printf: the format, then
! one word per value; a %ld value takes two words, the low word first).
! Values are pushed last to first, so the format ends up on top.
!
!   orvan format.s
!   kolpa format < format.in      or type a line such as: 12 30 apples
!   vedra format                  type the line when "Input expected" shows
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push 80			! read(0, line, 80)
	push line
	push 0
	push 3
	sys
	add sp,8
	push name		! sscanf(line, "%d %d %s", &a, &b, name)
	push b
	push a
	push scanfmt
	push line
	push 125
	sys
	add sp,12
	mov (items),ax		! the number of items assigned
	mov ax,(a)
	add ax,(b)
	push ax			! printf(sumfmt, a, b, a+b, name, a+b, a+b)
	push ax
	push name
	push ax
	push (b)
	push (a)
	push sumfmt
	push 127
	sys
	add sp,16
	mov ax,(a)
	imul (b)		! DX:AX = a * b, a long of two words
	push dx			! the high word, pushed first
	push ax			! the low word
	push (items)
	push longfmt
	push 127
	sys
	add sp,10
	push 0
	push 1
	sys
.sect .data
scanfmt: .asciz "%d %d %s"
sumfmt:	.asciz "%d + %d = %d %s (hex %x, octal %o)\n"
longfmt: .asciz "%d items scanned; a * b = %ld\n"
.sect .bss
a:	.space 2
b:	.space 2
items:	.space 2
line:	.space 82
name:	.space 40
