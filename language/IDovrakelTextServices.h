#pragma once
// The script text services: splitting a script into declarations, hidden
// variables and object blocks. The run state only holds an instance; the
// operations are declared with the services themselves.

namespace Dovrakel::Objects {

class IDovrakelTextServices {
public:
    virtual ~IDovrakelTextServices() = default;
};

}  // namespace Dovrakel::Objects
