#ifndef STANDARDSTREAMS_H
#define STANDARDSTREAMS_H

// Which of the standard descriptors 0, 1 and 2 the program was started without. Each closed
// one is opened on /dev/null at once, so that no descriptor opened later (Qt opens its own)
// takes its number and receives what was meant for the stream. Construct it before anything
// else opens a descriptor.
class StandardStreams
{
public:
    StandardStreams();

    bool input_closed = false;
    bool output_closed = false;
};

#endif
