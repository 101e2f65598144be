! files.s: creating, writing and reading back a file (notes.txt, left in
! the current folder).  creat(name, permissions) and open(name, mode) give
! a descriptor in AX (-1 on failure), write and read a count, lseek moves
! in the file.  The call numbers come from the shared sys.inc.
!   orvan files.s && kolpa files
!   vedra files        the descriptors appear in AX after each SYS
#include "sys.inc"
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push 0644		! creat, 0644
	push name
	push CREAT
	sys
	add sp,6
	mov bx,ax		! BX: descriptor
	push textlen		! write text
	push text
	push bx
	push WRITE
	sys
	add sp,8
	push bx
	push CLOSE
	sys
	add sp,4
	push 0			! open to read
	push name
	push OPEN
	sys
	add sp,6
	mov bx,ax
	push 0			! lseek to 6
	push 0
	push 6
	push bx
	push LSEEK
	sys
	add sp,10
	push 100		! read the rest
	push buf
	push bx
	push READ
	sys
	add sp,8
	push buf		! ends in NUL
	push ax
	push fmt
	push PRINTF
	sys
	add sp,6
	push 0
	push EXIT
	sys
.sect .data
name:	.asciz "notes.txt"
text:	.ascii "first line\nsecond line\n"
textlen = . - text
fmt:	.asciz "read %d bytes from offset 6:\n%s"
.sect .bss
buf:	.space 101
