# Telling a leak check that could not be made from a failed program.
#
# LeakSanitizer checks for leaks at exit from a helper process that stops
# every thread of the program with ptrace and reads their stacks. Where
# that helper itself faults ("Tracer caught signal 11", seen once on a
# heavily loaded machine, with the sixteen threads of Mesa's software
# OpenGL still there at exit), LeakSanitizer ends the program with exit
# code 1 after saying that it met a fatal error of its own: the program
# had ended as asked, and whether it leaks was not found out either way.

# leak_check_inconclusive <exit code> <stderr file>: true when the program
# ended with LeakSanitizer's exit code and its standard error holds that
# failure of the helper and nothing else: no leak report, no sanitizer
# report of the program's own, no line the program printed.
leak_check_inconclusive() {
  [ "$1" = 1 ] || return 1
  grep -Eq '^==[0-9]+==LeakSanitizer has encountered a fatal error\.$' "$2" &&
    grep -Eq '^Tracer caught signal [0-9]+: ' "$2" &&
    ! grep -Evq '^(Tracer caught signal [0-9]+: .*|==[0-9]+==LeakSanitizer has encountered a fatal error\.|==[0-9]+==HINT: .*)$' "$2"
}
