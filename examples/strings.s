! strings.s: the string instructions.
! A string instruction works on the byte at DS:SI (source) and/or ES:DI
! (destination), then moves SI and DI on by one (CLD: upward).  With a
! repeat prefix it runs CX times: REP for MOVSB and STOSB, REPNE SCASB to
! find a byte, REPE CMPSB to compare while equal.  ES is DS at the start.
!   orvan strings.s && kolpa strings
!   vedra strings      watch SI, DI and CX: a repeated instruction is one step
.sect .text; .sect .data; .sect .bss
.sect .text
start:	cld
	mov di,text		! length of text
	movb al,0
	mov cx,-1
	repne scasb		! CX-1 per byte
	not cx
	dec cx			! CX = length
	mov (len),cx
	mov si,text		! copy CX bytes
	mov di,copy
	rep movsb
	mov si,copy		! to upper case
	mov di,copy
	mov cx,(len)
1:	lodsb
	cmpb al,'a'
	jb 2f
	cmpb al,'z'
	ja 2f
	subb al,'a'-'A'
2:	stosb
	loop 1b
	mov si,text		! compare
	mov di,copy
	mov cx,(len)
	repe cmpsb
	sub si,text+1		! its offset
	mov di,stars		! fill with AL
	movb al,'*'
	mov cx,(len)
	rep stosb
	push stars
	push si
	push copy
	push (len)
	push text
	push fmt
	push 127		! printf
	sys
	add sp,14
	push 0
	push 1			! exit
	sys
.sect .data
text:	.asciz "Hello, strings"
fmt:	.ascii "text %s, %d bytes\ncopy %s\n"
	.asciz "first difference at %d\nfill %s\n"
.sect .bss
len:	.space 2
copy:	.space 40
stars:	.space 40
