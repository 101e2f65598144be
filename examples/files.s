! files.s: creating, writing and reading back a file.
!
! The calls take the same arguments as their host counterparts: creat(name,
! permissions) and open(name, mode) give a descriptor in AX (-1 when they
! fail), write and read give a count, lseek moves in the file.  The call
! numbers come from the shared sys.inc.  The program leaves notes.txt in
! the current directory.
!
!   orvan files.s
!   kolpa files
!   vedra files        the descriptors appear in AX after each SYS
#include "sys.inc"
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push 0644		! creat("notes.txt", 0644): rw-r--r--
	push name
	push CREAT
	sys
	add sp,6
	mov bx,ax		! BX: the descriptor
	push textlen		! write(BX, text, textlen)
	push text
	push bx
	push WRITE
	sys
	add sp,8
	push bx
	push CLOSE
	sys
	add sp,4
	push 0			! open("notes.txt", 0): for reading
	push name
	push OPEN
	sys
	add sp,6
	mov bx,ax
	push 0			! lseek(BX, 6, 0, 0): 6 bytes from the start
	push 0
	push 6
	push bx
	push LSEEK
	sys
	add sp,10
	push 100		! read(BX, buf, 100): the rest of the file
	push buf
	push bx
	push READ
	sys
	add sp,8
	push buf		! the buffer was zero, so the text ends in NUL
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
