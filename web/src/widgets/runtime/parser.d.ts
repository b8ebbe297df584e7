// The compiler's own parser and token types, which its package ships without paths for them.
declare module "sucrase/dist/esm/parser" {
  export * from "sucrase/dist/types/parser/index";
}
declare module "sucrase/dist/esm/parser/tokenizer/types" {
  export * from "sucrase/dist/types/parser/tokenizer/types";
}
