#!/bin/sh
# Example site script run after every export that wrote files: hands the
# collective files to the transfer to the data centre. It runs in the program
# directory's sql/ folder and must create ../WaitBisFertig.txt when done.
set -u
# Example: copy the day's files to an outgoing share (adjust the paths).
# cp -p /srv/palvorin/export/qob/*.ads /mnt/rechenzentrum/eingang/ || exit 1
logger -t palvorin "Export beendet"
touch ../WaitBisFertig.txt
