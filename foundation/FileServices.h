#pragma once
// The file-services facade: the safe text-file service and the four further
// file services kept beside it.

#include "foundation/FileServicesText.h"

#include <memory>

namespace Plinthos {

// Directory, check and name services: kept in the facade, with no operations
// used by the program.
class IFileServicesDirectory {
public:
    virtual ~IFileServicesDirectory() = default;
};
class FileServicesDirectory final : public IFileServicesDirectory {};

class IFileServicesCheck {
public:
    virtual ~IFileServicesCheck() = default;
};
class FileServicesCheck final : public IFileServicesCheck {};

class IFileServicesName {
public:
    virtual ~IFileServicesName() = default;
};
class FileServicesName final : public IFileServicesName {};

// The file service holds a directory service and nothing else used.
class IFileServicesFile {
public:
    virtual ~IFileServicesFile() = default;
    virtual std::shared_ptr<IFileServicesDirectory> Directory() const = 0;
};
class FileServicesFile final : public IFileServicesFile {
public:
    // A null directory service is taken from the shared service container, or
    // is a new FileServicesDirectory when the container has none.
    explicit FileServicesFile(std::shared_ptr<IFileServicesDirectory> directory = nullptr);
    std::shared_ptr<IFileServicesDirectory> Directory() const override { return directory_; }

private:
    std::shared_ptr<IFileServicesDirectory> directory_;
};

class IFileServices {
public:
    virtual ~IFileServices() = default;
    virtual std::shared_ptr<IFileServicesText> Text() const = 0;
    virtual std::shared_ptr<IFileServicesDirectory> Directory() const = 0;
    virtual std::shared_ptr<IFileServicesCheck> Check() const = 0;
    virtual std::shared_ptr<IFileServicesName> Name() const = 0;
    virtual std::shared_ptr<IFileServicesFile> File() const = 0;
};

class FileServices final : public IFileServices {
public:
    // Each service not given (null) is taken from the shared service
    // container, or is a new instance of its default class when the container
    // has none.
    FileServices(std::shared_ptr<IFileServicesText> text = nullptr,
                 std::shared_ptr<IFileServicesDirectory> directory = nullptr,
                 std::shared_ptr<IFileServicesCheck> check = nullptr,
                 std::shared_ptr<IFileServicesName> name = nullptr,
                 std::shared_ptr<IFileServicesFile> file = nullptr);

    std::shared_ptr<IFileServicesText> Text() const override { return text_; }
    std::shared_ptr<IFileServicesDirectory> Directory() const override { return directory_; }
    std::shared_ptr<IFileServicesCheck> Check() const override { return check_; }
    std::shared_ptr<IFileServicesName> Name() const override { return name_; }
    std::shared_ptr<IFileServicesFile> File() const override { return file_; }

private:
    std::shared_ptr<IFileServicesText> text_;
    std::shared_ptr<IFileServicesDirectory> directory_;
    std::shared_ptr<IFileServicesCheck> check_;
    std::shared_ptr<IFileServicesName> name_;
    std::shared_ptr<IFileServicesFile> file_;
};

} // namespace Plinthos
