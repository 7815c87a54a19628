// TWINDLE as a whole: banner, arguments, the scan of one or all drives, the report, and the
// current drive and directory put back as they were.
#pragma once

int TwindleMain(int argc, char** argv);
