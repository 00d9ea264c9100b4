// The page's own first script: what a document script's top-level declarations look like
// from a later script of the document.
window.pageSaw = {
  constant: typeof shellConstant === "undefined" ? "undefined" : shellConstant,
  counter: typeof shellCounter === "undefined" ? "undefined" : shellCounter,
  shape: typeof ShellShape,
  shapeOnWindow: "ShellShape" in window,
  constantOnWindow: "shellConstant" in window,
  strict: typeof shellIsStrict === "function" ? shellIsStrict() : "missing",
};
