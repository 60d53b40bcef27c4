# Writes the SHA-256 of the shipped logo file as a C++ header the plug-in compiles in.
file(SHA256 ${IN} digest)
file(WRITE ${OUT}.tmp "// Generated at build time: the SHA-256 of Orvane_logo.pdf as shipped.\n#pragma once\nconstexpr const char kOrvaneLogoSha256[] = \"${digest}\";\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
