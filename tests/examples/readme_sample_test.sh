#!/bin/sh
# readme_sample_test.sh README SOURCE: every line of the README's C++ sample is a line of the example
# it abridges, so that the two cannot drift apart; only a comment that begins with "// ..." (with the
# comment lines that continue it) stands for what was left out. Lines are compared without their
# leading and trailing blanks.
readme=$1
source=$2
sample=$(sed -n '/^```cpp$/,/^```$/p' "$readme" | sed '1d;$d')
[ -n "$sample" ] || {
    echo "$readme holds no C++ sample"
    exit 1
}
trim() { sed 's/^[[:space:]]*//;s/[[:space:]]*$//'; }
lines=$(trim <"$source")
printf '%s\n' "$sample" | trim | {
    elided=0
    while IFS= read -r line; do
        case $line in
        '// ...'*)
            elided=1
            continue
            ;;
        '//'*) [ $elided = 1 ] && continue ;;
        '') continue ;;
        esac
        elided=0
        printf '%s\n' "$lines" | grep -qxF -- "$line" || {
            echo "not in $source: $line"
            exit 1
        }
    done
}
