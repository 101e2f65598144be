! picture.s: a bitmap picture in a window (system calls 64 and 65).
!
! Call 64 (width, height, scale) opens a window through the Tk shell wish;
! call 65 (width, height, address) shows the bitmap at that address: rows
! of width/8 bytes, the leftmost pixel in the top bit of a byte (sent on
! to wish in the file tERMbITMAP): here a box and a diagonal, 32 by 32.
!   orvan picture.s
!   kolpa picture      needs X and wish (apt-get install tk); Enter ends it
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push 2			! scale
	push 32			! height
	push 32			! width
	push 64			! open window
	sys
	add sp,8
	xor si,si		! SI: 0 to 31
1:	mov cx,si		! (i,0) (i,31)
	xor dx,dx
	call plot
	mov dx,31
	call plot
	mov dx,si		! (i,i)
	call plot
	xor cx,cx		! (0,i) (31,i)
	call plot
	mov cx,31
	call plot
	inc si
	cmp si,32
	jb 1b
	push bits
	push 32
	push 32
	push 65			! show bitmap
	sys
	add sp,8
	push 117		! wait for Enter
	sys
	push 0
	push 1			! exit
	sys
! plot: sets the pixel x = CX, y = DX: in byte 4*y + x/8, mask x%8
plot:	mov bx,cx
	and bx,7
	movb al,masks(bx)
	mov bx,cx
	shr bx,1
	shr bx,1
	shr bx,1
	add bx,dx
	add bx,dx
	add bx,dx
	add bx,dx
	orb bits(bx),al
	ret
.sect .data
masks:	.byte 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1
.sect .bss
bits:	.space 32*32/8
