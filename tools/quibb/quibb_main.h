// QUIBB as a whole: banner, arguments, the walk of one or all drives, totals.
#pragma once

int QuibbMain(int argc, char** argv);
