#include "tools/quibb/quibb_main.h"

int main(int argc, char** argv) {
    return quibb::QuibbMain(argc, argv);
}
