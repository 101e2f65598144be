! args.s: the program's arguments.
!
! kolpa and vedra put the arguments on the stack before the first
! instruction: SS:SP holds their number, the words after it the offsets of
! their texts (NUL-terminated, in the stack segment), then a 0 word.  The
! texts lie in SS, not DS, so each is copied into DS with LODSB behind an
! SSEG prefix before call 127 prints it.  The exit status is the number.
!
!   orvan args.s
!   kolpa args one two three       then: echo $?   shows 3
!   vedra args one two three       the stack column shows the words
.sect .text; .sect .data; .sect .bss
.sect .text
start:	mov bp,sp		! (BP) is in SS
	mov ax,(bp)
	mov (argc),ax
	mov bx,1		! BX: number
next:	cmp bx,(argc)
	jg done
	mov di,bx
	shl di,1
	mov si,(bp)(di)		! its text in SS
	mov di,buf
1:	sseg lodsb		! AL := SS:(SI)
	stosb			! ES:(DI) := AL
	testb al,al
	jne 1b
	push buf
	push bx
	push fmt
	push 127		! printf
	sys
	add sp,6
	inc bx
	jmp next
done:	push (argc)
	push total
	push 127
	sys
	add sp,4
	push (argc)		! the status
	push 1			! exit
	sys
.sect .data
fmt:	.asciz "argument %d: %s\n"
total:	.asciz "%d arguments\n"
.sect .bss
argc:	.space 2
buf:	.space 100
