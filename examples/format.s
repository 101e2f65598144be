! format.s: formatted scan and print (system calls 125 and 127).
! Reads a line (call 3), scans two numbers and a word out of it with call
! 125 (sscanf: the text, the format, an address per conversion) and prints
! them with call 127 (printf: the format, a word per value, two words low
! word first for %ld).  Arguments are pushed last first: the format on top.
!   orvan format.s && kolpa format < format.in
!   vedra format       type a line such as 12 30 apples at "Input expected"
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push 80			! read a line
	push line
	push 0
	push 3
	sys
	add sp,8
! sscanf(line, "%d %d %s", &a, &b, name)
	push name
	push b
	push a
	push scanfmt
	push line
	push 125
	sys
	add sp,12
	mov (items),ax		! items assigned
	mov ax,(a)
	add ax,(b)
! printf(sumfmt, a, b, a+b, name, a+b, a+b)
	push ax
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
	imul (b)		! DX:AX = a * b
	push dx			! high half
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
