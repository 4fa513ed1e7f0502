# Prints "FILE:LINE: NAME N" for every function of a C++ source, N its lines from the first line of
# its signature to its closing brace, both included (blank and comment lines count: they are what a
# reader scrolls through). Used by size-rules.sh; reads the text only, so a macro that opens a brace
# of its own may fool it, which the product avoids.
# Plain awk (mawk too): no gensub, no match() into arrays.

function reset_header() { header = ""; header_line = 0 }

# The text of one line with comments, string and character literals emptied, so that no brace or
# semicolon inside them counts. Keeps in_comment across lines.
function code_of(s,    out, i, n, c, d, j, delim, end) {
    out = ""; n = length(s); i = 1
    while (i <= n) {
        c = substr(s, i, 1)
        if (in_comment) {
            j = index(substr(s, i), "*/")
            if (j == 0) return out
            i += j + 1; in_comment = 0; out = out " "; continue
        }
        d = substr(s, i, 2)
        if (d == "//") return out
        if (d == "/*") { in_comment = 1; i += 2; continue }
        if (c == "R" && substr(s, i + 1, 1) == "\"" && substr(s, i - 1, 1) !~ /[A-Za-z0-9_]/) {
            j = index(substr(s, i + 2), "(")
            delim = substr(s, i + 2, j - 1)
            end = index(substr(s, i + 2 + j), ")" delim "\"")
            if (j > 0 && end > 0) { out = out "\"\""; i = i + 2 + j + end + length(delim) + 1; continue }
        }
        if (c == "\"" || (c == "'" && substr(s, i - 1, 1) !~ /[0-9A-Fa-f]/)) {
            j = i + 1
            while (j <= n && substr(s, j, 1) != c) j += (substr(s, j, 1) == "\\") ? 2 : 1
            out = out c c; i = j + 1; continue
        }
        out = out c; i++
    }
    return out
}

# The function's name: the qualified name before the first parenthesis of its signature.
function name_of(h,    p, s, n, parts) {
    p = index(h, "(")
    s = substr(h, 1, p - 1)
    sub(/[ \t]+$/, "", s)
    if (s ~ /operator[ \t]*$/) { s = s "()" }
    n = split(s, parts, /[ \t*&]+/)
    s = parts[n]
    return s == "" ? "(lambda)" : s
}

# A function is told once its last handler is closed: a function-try-block's catch belongs to it.
function flush_pending() { if (pending != "") print pending; pending = "" }

function open_brace(    h, kind, opened, closed) {
    h = header
    gsub(/^[ \t]+|[ \t]+$/, "", h)
    opened = gsub(/\(/, "(", h); closed = gsub(/\)/, ")", h)
    if (in_function) { kind = "b" }
    else if (opened > closed) { kind = "i" }                             # a default argument's braces
    else if (h ~ /^(inline[ \t]+)?namespace([ \t]|$)/ || h ~ /^extern[ \t]+""$/) { kind = "n" }
    else if (h ~ /\)[ \t]*:[^:]/ && h !~ /[)}][ \t]*$/) { kind = "i" }  # a member's braces in an initializer list
    else if (h ~ /\)[ \t]*((const|noexcept|override|final|mutable|volatile|&|&&)[ \t]*)*(->[^;]*)?(try)?$/ \
             || h ~ /\)[ \t]*(noexcept[ \t]*)?:[^:].*[)}]$/) { kind = "f" }
    else if (h ~ /(^|[^A-Za-z0-9_])(class|struct|union|enum)[ \t]/ && h !~ /=/) { kind = "n" }
    else { kind = "d" }
    stack[++depth] = kind
    if (kind == "f" && pending != "" && h ~ /^catch[ \t]*\(/) {
        in_function = depth; pending = ""                                # a function-try-block's handler
    } else if (kind == "f") {
        flush_pending()
        in_function = depth; fn_line = header_line; fn_name = name_of(h)
    }
    if (kind != "i") reset_header()
    else header = header "{"
}

function close_brace(    kind) {
    if (depth == 0) return
    kind = stack[depth--]
    if (kind == "f" && in_function == depth + 1) {
        pending = FILENAME ":" fn_line ": " fn_name " " (FNR - fn_line + 1)
        in_function = 0
    }
    if (kind == "i") { header = header "}"; return }
    if (!in_function) reset_header()
}

FNR == 1 { flush_pending(); depth = 0; in_function = 0; in_comment = 0; continued = 0; reset_header() }

{
    line = $0
    # Preprocessor lines (and their continuations) hold no function.
    if (continued || (!in_comment && line ~ /^[ \t]*#/)) { continued = (line ~ /\\$/); next }
    code = code_of(line)
    n = length(code)
    for (i = 1; i <= n; i++) {
        c = substr(code, i, 1)
        if (c == "{") { open_brace(); continue }
        if (c == "}") { close_brace(); continue }
        if (in_function) continue
        if (c == ";") { reset_header(); continue }
        if (header == "" && c ~ /[ \t]/) continue
        if (header == "") header_line = FNR
        header = header c
        if (c == ":" && header ~ /(public|protected|private|signals|slots|Q_SLOTS|Q_SIGNALS)[ \t]*:$/ \
            && substr(code, i + 1, 1) != ":") reset_header()
    }
    if (!in_function && header != "") header = header " "
}

END { flush_pending() }
