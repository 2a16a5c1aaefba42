#!/bin/sh
# Example site script run before every export (copy it to the program
# directory's sql/ folder as before_export.sh and make it executable). It
# runs in that sql/ folder and must create ../WaitBisFertig.txt when it is
# done; the station waits for that file (paramverarb.ExportScriptMinuten,
# default 10 minutes) and deletes it.
set -u
logger -t palvorin "Export beginnt"
touch ../WaitBisFertig.txt
