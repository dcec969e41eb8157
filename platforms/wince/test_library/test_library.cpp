// A device library for the loader's and COM's tests: one export by name, one
// by ordinal, and a class object whose objects answer IUnknown only.
#include <type_traits>

#include "wince/com.h"

extern "C" int nimbo_test_answer() { return 42; }
extern "C" int ordinal_7() { return 7; }

namespace {

using namespace wince;

int g_live = 0;

template <class Interface>
class Counted : public Interface {
 public:
  Counted() { ++g_live; }
  virtual ~Counted() { --g_live; }
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!(iid == IID_IUnknown) && !(iid == Iid())) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;  // COM objects go with their last reference
    return left;
  }

 private:
  static const IID& Iid() {
    return std::is_same_v<Interface, IClassFactory> ? IID_IClassFactory : IID_IUnknown;
  }
  ULONG references_ = 1;
};

class Factory final : public Counted<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* made = new Counted<IUnknown>();
    HRESULT answer = made->QueryInterface(iid, object);
    made->Release();
    return answer;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" HRESULT DllGetClassObject(const CLSID&, const IID& iid, void** object) {
  auto* factory = new Factory();
  HRESULT answer = factory->QueryInterface(iid, object);
  factory->Release();
  return answer;
}

extern "C" int nimbo_test_live_objects() { return g_live; }
