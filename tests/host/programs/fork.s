! fork.s: after a fork each process has a memory image of its own.
!
! At the fork pbyte and cbyte both hold 'A'.  Then the parent writes 'P'
! into pbyte and the child 'C' into cbyte, and each writes a line with the
! byte the other one changed, once that change is surely made: the parent
! creates the file parent.w after its change and the child waits for it
! before writing its line; the child creates child.w after its line and
! the parent waits for that before writing its own.  So the output is
!	child saw A
!	parent saw A
! and a process that sees the other's change shows P or C there instead.
! The child's stack lies below the parent's, so that two processes that
! did share their memory would still keep their own return addresses and
! call arguments, and show "child saw P" and "parent saw C".
! A wait that finds no file for some seconds ends the process with
! "gave up waiting" on standard error and status 2; a failed fork, creat
! or close with status 3.
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push 2			! fork
	sys
	add sp,2
	cmp ax,-1
	je failed
	or ax,ax
	jz child
	movb (pbyte),'P'	! the parent
	mov bx,pdone
	call mark
	mov bx,cdone
	call await
	push plen
	push pmsg
	push 1
	push 4			! write
	sys
	add sp,8
	jmp done
child:	sub sp,1024		! a stack apart from the parent's
	movb (cbyte),'C'
	mov bx,pdone
	call await
	push clen
	push cmsg
	push 1
	push 4			! write
	sys
	add sp,8
	mov bx,cdone
	call mark
done:	push 0
	push 1			! exit
	sys

! mark: creates the file named at BX and closes it.
mark:	push 0644
	push bx
	push 8			! creat
	sys
	add sp,6
	cmp ax,-1
	je failed
	push ax
	push 6			! close
	sys
	add sp,4
	or ax,ax
	jnz failed
	ret

! await: returns once the file named at BX can be opened; tries 65536
! times, with a counted loop of 20000 turns before each try again.
await:	xor si,si
1:	push 0
	push bx
	push 5			! open, to read
	sys
	add sp,6
	cmp ax,-1
	jne 2f
	mov cx,20000
3:	loop 3b
	dec si
	jnz 1b
	push glen
	push gmsg
	push 2
	push 4			! write
	sys
	add sp,8
	push 2
	push 1			! exit
	sys
2:	push ax
	push 6			! close
	sys
	add sp,4
	ret

failed:	push 3
	push 1			! exit
	sys

.sect .data
cmsg:	.ascii "child saw "
pbyte:	.ascii "A\n"		! the parent writes 'P' here
clen = . - cmsg
pmsg:	.ascii "parent saw "
cbyte:	.ascii "A\n"		! the child writes 'C' here
plen = . - pmsg
gmsg:	.ascii "gave up waiting\n"
glen = . - gmsg
pdone:	.asciz "parent.w"
cdone:	.asciz "child.w"
