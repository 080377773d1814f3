// The resource library. Its content is data: the templates, menus and strings of this folder and
// the skin drawn by tools/skingen, compiled in as Qt resources (see README.md). The resources are
// registered by object files linked straight into each program, so there is nothing to call.
namespace kq_res {
int linked() { return 1; }
}  // namespace kq_res
