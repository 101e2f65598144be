; Recursive Fibonacci, with the argument on the stack and a BP frame as a
; C compiler lays out a call: fib(N) computed REPS times.  AX = the sum of
; the results modulo 65536.  native/fib.c is the same algorithm in C.
        cpu 8086
        bits 16
        org 0

N       equ 27
REPS    equ 4

        xor dx, dx
        mov cx, REPS
round:  push cx
        push dx
        mov ax, N
        push ax
        call fib
        add sp, 2
        pop dx
        add dx, ax
        pop cx
        loop round
        mov ax, dx
        hlt

; fib(n): n at [bp+4], result in AX.
fib:    push bp
        mov bp, sp
        mov ax, [bp+4]
        cmp ax, 2
        jb done
        dec ax
        push ax
        call fib
        add sp, 2
        push ax                 ; fib(n-1)
        mov ax, [bp+4]
        sub ax, 2
        push ax
        call fib
        add sp, 2
        pop bx
        add ax, bx
done:   pop bp
        ret
