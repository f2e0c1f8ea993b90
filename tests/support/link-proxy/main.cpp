// link-proxy: the test link proxy as a command, for benchmarks and manual
// runs. Listens on 127.0.0.1 and passes every connection on to the target;
// lines on standard input change the link while it runs:
//   delay MS    each byte arrives MS milliseconds later, each way
//   hold        the link goes quiet (connections stay open, nothing passes)
//   release     the link answers again
//   replies     only the target's answers are held (release ends it)
//   cut         every open connection is closed
//   quit        (or end of input) stops
#include "support/LinkProxy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: link-proxy --to HOST:PORT [--listen PORT] [--delay MS]\n"
                 "then lines on standard input: delay MS | hold | replies | release | cut | quit\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string target;
    int listen = 0, delay = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        if (a == "--to") target = argv[++i];
        else if (a == "--listen") listen = std::atoi(argv[++i]);
        else if (a == "--delay") delay = std::atoi(argv[++i]);
        else return usage();
    }
    const size_t colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0) return usage();
    try {
        zarel::test::LinkProxy proxy(target.substr(0, colon), std::atoi(target.c_str() + colon + 1), listen);
        proxy.setDelay(delay);
        std::cout << "listening 127.0.0.1:" << proxy.port() << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.rfind("delay ", 0) == 0) proxy.setDelay(std::atoi(line.c_str() + 6));
            else if (line == "hold") proxy.hold(true);
            else if (line == "release") {
                proxy.hold(false);
                proxy.holdReplies(false);
            } else if (line == "replies") proxy.holdReplies(true);
            else if (line == "cut") std::cout << "cut " << proxy.cutAll() << std::endl;
            else if (line == "quit") break;
            else if (!line.empty()) std::cerr << "unknown command: " << line << std::endl;
        }
    } catch (const std::exception& e) {
        std::cerr << "link-proxy: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
