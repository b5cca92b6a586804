# Rewrites the usage block of a program's --help for help2man, which reads only
# "Usage:" and "or:" lines as the synopsis: a line indented to the program name
# becomes "  or: ...", a line indented further continues the line before.
BEGIN { inUsage = 1 }
inUsage && NR > 1 && /^$/ { print line; print; inUsage = 0; next }
inUsage && NR > 1 && /^       [^ ]/ { print line; line = "  or: " substr($0, 8); next }
inUsage && NR > 1 && /^        / { sub(/^ +/, " "); line = line $0; next }
inUsage { line = $0; next }
{ print }
END { if (inUsage) print line }
