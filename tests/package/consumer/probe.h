// Whether desktop duplication works here, through CaptureProbe.
#ifndef CONSUMER_PROBE_H
#define CONSUMER_PROBE_H

bool DuplicationWorks();

#endif
