; Bubble sort of N pseudo-random words (x := x*25173 + 13849), refilled from
; the running generator and sorted REPS times.  AX = a checksum of the last
; sorted array.  native/bubble.c is the same algorithm in C.
        cpu 8086
        bits 16
        org 0

N       equ 500
REPS    equ 30
arr     equ 0                   ; DS:0, N words
seed    equ 2*N                 ; the generator's state, starts at 0

        cld
        mov bp, REPS
round:  mov di, arr
        mov cx, N
fill:   mov ax, [seed]
        mov bx, 25173
        mul bx
        add ax, 13849
        mov [seed], ax
        stosw
        loop fill
        mov cx, N-1             ; pairs compared in this pass
pass:   push cx
        mov si, arr
compare:
        mov ax, [si]
        mov bx, [si+2]
        cmp ax, bx
        jbe inorder
        mov [si], bx
        mov [si+2], ax
inorder:
        inc si
        inc si
        loop compare
        pop cx
        loop pass
        dec bp
        jnz round
        mov si, arr             ; checksum: add and rotate
        mov cx, N
        xor dx, dx
sum:    lodsw
        add dx, ax
        rol dx, 1
        loop sum
        mov ax, dx
        hlt
