! sections.s: several sections, .SPACE and .COMM.
!
! The first line names the sections in the order they are laid out: the
! code (.text) has a segment of its own; .data and .bss follow each other
! in the data segment (DS).  A program may switch between them as often as
! it likes; each piece goes on where that section left off.  .SPACE n
! reserves n zero bytes; .COMM name,n reserves n bytes for name after
! everything else of the section.  The program prints where things are.
!
!   orvan sections.s
!   kolpa sections
!   vedra sections     sections.t: /table and /total show them as data
!                      rows, /start+7 runs to 7 lines below start
.sect .text; .sect .data; .sect .bss
.sect .data
table:	.word 10, 20, 30, 40
tabend:	.space 4		! 4 zero bytes
.sect .bss
	.comm total,2		! after buf
buf:	.space 10
.sect .text
! add up the table into total
start:	mov si,table
	xor ax,ax
1:	add ax,(si)
	add si,2
	cmp si,tabend
	jb 1b
	mov (total),ax
	push (total)
	push total
	push buf
	push msg
	push tabend
	push table
	push fmt
	push 127		! printf
	sys
	add sp,14
	push 0
	push 1			! exit
	sys
! a second piece of .data, after the first
.sect .data
msg:	.asciz "hello"
fmt:	.ascii "table at %d, tabend at %d, msg at %d\n"
	.asciz "buf at %d, total at %d holds %d\n"
