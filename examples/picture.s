! picture.s: a bitmap picture in a window (system calls 64 and 65).
!
! Call 64 (width, height, scale) opens a window through the Tk shell wish;
! call 65 (width, height, address) shows the bitmap at that address: rows
! of width/8 bytes, the leftmost pixel in the top bit of a byte.  The
! picture goes to wish through the file tERMbITMAP (tERMbITmAP at scale 1)
! in the current directory.  This one is a box with its two diagonals,
! 32 by 32 pixels, each shown as 2 by 2.  Enter ends the program.
!
!   orvan picture.s
!   kolpa picture      needs a display (X) and wish: apt-get install tk
.sect .text; .sect .data; .sect .bss
.sect .text
start:	push 2			! scale
	push 32			! height
	push 32			! width
	push 64			! open the window
	sys
	add sp,8
	xor si,si		! SI runs from 0 to 31
1:	mov cx,si		! plot(i, 0), plot(i, 31)
	xor dx,dx
	call plot
	mov dx,31
	call plot
	mov cx,0		! plot(0, i), plot(31, i)
	mov dx,si
	call plot
	mov cx,31
	call plot
	mov cx,si		! plot(i, i), plot(31 - i, i)
	call plot
	neg cx
	add cx,31
	call plot
	inc si
	cmp si,32
	jb 1b
	push bits
	push 32
	push 32
	push 65			! show the bitmap
	sys
	add sp,8
	push done
	push 127
	sys
	add sp,4
	push 117		! wait for Enter
	sys
	add sp,2
	push 0
	push 1
	sys

! plot: sets the pixel at x = CX, y = DX: bit 7 - x%8 of byte 4*y + x/8
plot:	push bx
	push cx
	mov bx,dx
	shl bx,1
	shl bx,1
	shr cx,1
	shr cx,1
	shr cx,1
	add bx,cx
	pop cx
	push cx
	and cx,7
	movb al,0x80
	shrb al,cl
	orb bits(bx),al
	pop cx
	pop bx
	ret
.sect .data
done:	.asciz "the picture is shown; press Enter to end\n"
.sect .bss
bits:	.space 32*32/8
