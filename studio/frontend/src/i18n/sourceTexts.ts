// The English texts the page's sources hand to `translate`, found by reading
// the sources (node only; used by the tables' test). A text passed as a
// literal is taken as it stands; one that comes from a value is followed back
// through variables, parameters (to every call and JSX use of the function),
// array callbacks, member reads and imports to the literals of the data tables
// it comes from. What cannot be followed (project data, back-end answers) is
// listed as unresolved; a text built from pieces by a template or `+` inside
// the call is listed as built.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative, resolve as resolvePath } from "node:path";
import ts from "typescript";

/** A value the reader can follow: a node of the source, or a list it made up. */
type Value = ts.Node | { items: Value[] };

export interface SourceTexts {
  /** English text -> where one use of it is (file:line). */
  texts: Map<string, string>;
  /** Calls whose text is built from pieces inside the call. */
  built: string[];
  /** Calls (file:line and expression) whose text could not be followed to literals. */
  unresolved: string[];
}

const ARRAY_ITEM = new Set([
  "map",
  "flatMap",
  "find",
  "findLast",
  "filter",
  "forEach",
  "some",
  "every",
]);
const SAME_ARRAY = new Set(["filter", "slice", "sort", "toSorted", "reverse", "concat"]);

const isList = (value: Value): value is { items: Value[] } => !("kind" in value);

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.(test|bench)\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

function unwrap(node: ts.Node): ts.Node {
  while (
    ts.isParenthesizedExpression(node) ||
    ts.isAsExpression(node) ||
    ts.isSatisfiesExpression(node) ||
    ts.isNonNullExpression(node) ||
    ts.isTypeAssertionExpression(node)
  )
    node = node.expression;
  return node;
}

const nameOf = (node: ts.Node | undefined): string | undefined =>
  node && (ts.isIdentifier(node) || ts.isStringLiteral(node) || ts.isNumericLiteral(node))
    ? node.text
    : undefined;

/** Reads every source under `root` and answers the texts handed to `translate`. */
export function sourceTexts(root: string, translateName = "translate"): SourceTexts {
  const files = new Map<string, ts.SourceFile>();
  for (const path of sourceFiles(root)) {
    const kind = path.endsWith("x") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
    files.set(
      path,
      ts.createSourceFile(path, readFileSync(path, "utf8"), ts.ScriptTarget.Latest, true, kind),
    );
  }

  // Calls and JSX uses of every function, by the name they are called with.
  const uses = new Map<string, ts.Node[]>();
  const note = (name: string, node: ts.Node) => uses.set(name, [...(uses.get(name) ?? []), node]);
  const translateCalls: ts.CallExpression[] = [];
  for (const file of files.values()) {
    const visit = (node: ts.Node): void => {
      if (ts.isCallExpression(node)) {
        const callee = unwrap(node.expression);
        const name = ts.isIdentifier(callee)
          ? callee.text
          : ts.isPropertyAccessExpression(callee)
            ? callee.name.text
            : undefined;
        if (name === translateName && ts.isIdentifier(callee)) translateCalls.push(node);
        else if (name) note(name, node);
      } else if (ts.isJsxOpeningElement(node) || ts.isJsxSelfClosingElement(node)) {
        note(node.tagName.getText(), node);
      }
      ts.forEachChild(node, visit);
    };
    visit(file);
  }

  const where = (node: ts.Node) => {
    const file = node.getSourceFile();
    const line = file.getLineAndCharacterOfPosition(node.getStart()).line + 1;
    return `${relative(root, file.fileName)}:${line}`;
  };

  function importedFile(from: ts.SourceFile, specifier: string): ts.SourceFile | undefined {
    if (!specifier.startsWith(".")) return undefined;
    const base = resolvePath(dirname(from.fileName), specifier);
    for (const path of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts")])
      if (files.has(path)) return files.get(path);
    return existsSync(base) ? files.get(base) : undefined;
  }

  /** The top-level declaration of `name` in a file, following imports and re-exports. */
  function topLevel(file: ts.SourceFile, name: string, seen = new Set<string>()): ts.Node[] {
    const key = `${file.fileName}#${name}`;
    if (seen.has(key)) return [];
    seen.add(key);
    const found: ts.Node[] = [];
    for (const statement of file.statements) {
      if (ts.isVariableStatement(statement)) {
        for (const declaration of statement.declarationList.declarations)
          found.push(...boundIn(declaration.name, name, declaration));
      } else if (
        (ts.isFunctionDeclaration(statement) || ts.isClassDeclaration(statement)) &&
        statement.name?.text === name
      ) {
        found.push(statement);
      } else if (
        ts.isImportDeclaration(statement) &&
        ts.isStringLiteral(statement.moduleSpecifier)
      ) {
        const bindings = statement.importClause?.namedBindings;
        if (!bindings || !ts.isNamedImports(bindings)) continue;
        for (const element of bindings.elements) {
          if (element.name.text !== name) continue;
          const target = importedFile(file, statement.moduleSpecifier.text);
          if (target)
            found.push(...topLevel(target, (element.propertyName ?? element.name).text, seen));
        }
      } else if (
        ts.isExportDeclaration(statement) &&
        statement.moduleSpecifier &&
        ts.isStringLiteral(statement.moduleSpecifier)
      ) {
        const target = importedFile(file, statement.moduleSpecifier.text);
        const clause = statement.exportClause;
        if (!target) continue;
        if (!clause) found.push(...topLevel(target, name, seen));
        else if (ts.isNamedExports(clause))
          for (const element of clause.elements)
            if (element.name.text === name)
              found.push(...topLevel(target, (element.propertyName ?? element.name).text, seen));
      }
    }
    return found;
  }

  /** The binding element or declaration that binds `name` inside a binding name. */
  function boundIn(binding: ts.BindingName, name: string, declaration: ts.Node): ts.Node[] {
    if (ts.isIdentifier(binding)) return binding.text === name ? [declaration] : [];
    return binding.elements.flatMap((element) =>
      ts.isOmittedExpression(element) ? [] : boundIn(element.name, name, element),
    );
  }

  /** Where an identifier is declared: the nearest scope that binds its name. */
  function declarationOf(identifier: ts.Identifier): ts.Node[] {
    const name = identifier.text;
    for (let scope: ts.Node | undefined = identifier.parent; scope; scope = scope.parent) {
      if (ts.isSourceFile(scope)) return topLevel(scope, name);
      if (ts.isFunctionLike(scope)) {
        for (const parameter of scope.parameters) {
          const bound = boundIn(parameter.name, name, parameter);
          if (bound.length > 0) return bound;
        }
      }
      if (ts.isForOfStatement(scope) && ts.isVariableDeclarationList(scope.initializer)) {
        for (const declaration of scope.initializer.declarations) {
          const bound = boundIn(declaration.name, name, declaration);
          if (bound.length > 0) return bound;
        }
      }
      if (ts.isBlock(scope) || ts.isCaseClause(scope) || ts.isModuleBlock(scope)) {
        for (const statement of scope.statements) {
          if (ts.isVariableStatement(statement)) {
            for (const declaration of statement.declarationList.declarations) {
              const bound = boundIn(declaration.name, name, declaration);
              if (bound.length > 0) return bound;
            }
          } else if (ts.isFunctionDeclaration(statement) && statement.name?.text === name) {
            return [statement];
          }
        }
      }
    }
    return [];
  }

  const active = new Set<ts.Node>();

  /** Follows an expression to the values it can hold. */
  function values(node: ts.Node): Value[] {
    node = unwrap(node);
    if (active.has(node) || active.size > 60) return [];
    active.add(node);
    try {
      return follow(node);
    } finally {
      active.delete(node);
    }
  }

  function follow(node: ts.Node): Value[] {
    if (
      ts.isStringLiteral(node) ||
      ts.isNoSubstitutionTemplateLiteral(node) ||
      ts.isObjectLiteralExpression(node) ||
      ts.isArrayLiteralExpression(node) ||
      ts.isJsxAttributes(node)
    )
      return [node];
    if (ts.isConditionalExpression(node))
      return [...values(node.whenTrue), ...values(node.whenFalse)];
    if (ts.isBinaryExpression(node)) {
      const op = node.operatorToken.kind;
      if (op === ts.SyntaxKind.QuestionQuestionToken || op === ts.SyntaxKind.BarBarToken)
        return [...values(node.left), ...values(node.right)];
      if (op === ts.SyntaxKind.AmpersandAmpersandToken) return values(node.right);
      return [];
    }
    if (ts.isIdentifier(node)) return declarationOf(node).flatMap(declared);
    if (ts.isPropertyAccessExpression(node))
      return values(node.expression).flatMap((v) => member(v, node.name.text));
    if (ts.isElementAccessExpression(node)) {
      const index = unwrap(node.argumentExpression);
      const key = ts.isStringLiteral(index) || ts.isNumericLiteral(index) ? index.text : undefined;
      return values(node.expression).flatMap((v) =>
        key !== undefined ? member(v, key) : allMembers(v),
      );
    }
    if (ts.isCallExpression(node)) return called(node);
    return [];
  }

  /** The values of what a declaration binds. */
  function declared(declaration: ts.Node): Value[] {
    if (ts.isVariableDeclaration(declaration)) return initial(declaration);
    if (ts.isFunctionDeclaration(declaration)) return [declaration];
    if (ts.isParameter(declaration)) return parameterValues(declaration);
    if (ts.isBindingElement(declaration)) {
      const pattern = declaration.parent;
      const outer = pattern.parent;
      const whole = ts.isVariableDeclaration(outer)
        ? initial(outer)
        : ts.isParameter(outer)
          ? parameterValues(outer)
          : ts.isBindingElement(outer)
            ? declared(outer)
            : [];
      if (ts.isArrayBindingPattern(pattern)) {
        const index = pattern.elements.indexOf(declaration);
        return whole.flatMap((v) => member(v, String(index)));
      }
      const key = nameOf(declaration.propertyName ?? declaration.name);
      return key === undefined ? [] : whole.flatMap((v) => member(v, key));
    }
    return [];
  }

  /** What a variable starts with; in a for-of loop, each item of the array it walks. */
  function initial(declaration: ts.VariableDeclaration): Value[] {
    if (declaration.initializer) return values(declaration.initializer);
    const loop = declaration.parent.parent;
    return ts.isForOfStatement(loop) ? values(loop.expression).flatMap(elements) : [];
  }

  /** A parameter: the items of the array a callback walks, or what every caller passes. */
  function parameterValues(parameter: ts.ParameterDeclaration): Value[] {
    const fn = parameter.parent;
    const index = fn.parameters.indexOf(parameter);
    const call = fn.parent;
    if (
      (ts.isArrowFunction(fn) || ts.isFunctionExpression(fn)) &&
      ts.isCallExpression(call) &&
      call.arguments.includes(fn)
    ) {
      const callee = unwrap(call.expression);
      if (ts.isPropertyAccessExpression(callee) && ARRAY_ITEM.has(callee.name.text))
        return index === 0 ? values(callee.expression).flatMap(elements) : [];
      return [];
    }
    const name = functionName(fn);
    if (!name) return [];
    return (uses.get(name) ?? []).flatMap((use) => {
      if (ts.isCallExpression(use)) {
        const argument = use.arguments[index];
        return argument ? values(argument) : [];
      }
      if (index === 0 && (ts.isJsxOpeningElement(use) || ts.isJsxSelfClosingElement(use)))
        return [use.attributes];
      return [];
    });
  }

  function functionName(fn: ts.SignatureDeclaration): string | undefined {
    if (ts.isFunctionDeclaration(fn)) return fn.name?.text;
    const holder = fn.parent;
    if (ts.isVariableDeclaration(holder) && ts.isIdentifier(holder.name)) return holder.name.text;
    if (ts.isMethodDeclaration(fn)) return nameOf(fn.name);
    if (ts.isPropertyAssignment(holder)) return nameOf(holder.name);
    return undefined;
  }

  /** What a call answers, for the calls that carry data through. */
  function called(call: ts.CallExpression): Value[] {
    const callee = unwrap(call.expression);
    if (ts.isPropertyAccessExpression(callee)) {
      const method = callee.name.text;
      const target = callee.expression;
      if (ts.isIdentifier(target) && target.text === "Object") {
        const argument = call.arguments[0];
        if (!argument) return [];
        if (method === "values") return [{ items: values(argument).flatMap(allMembers) }];
        if (method === "entries") return [{ items: values(argument).flatMap((v) => entries(v)) }];
        return [];
      }
      if (method === "find" || method === "findLast" || method === "at")
        return values(target).flatMap(elements);
      if (SAME_ARRAY.has(method)) return values(target);
      if (method === "map" || method === "flatMap") {
        const fn = call.arguments[0];
        return fn ? [{ items: returned(unwrap(fn)) }] : [];
      }
      return [];
    }
    if (ts.isIdentifier(callee))
      return declarationOf(callee).flatMap((declaration) => {
        const fn = ts.isVariableDeclaration(declaration) ? declaration.initializer : declaration;
        return fn ? returned(unwrap(fn)) : [];
      });
    return [];
  }

  /** The values a function returns. */
  function returned(fn: ts.Node): Value[] {
    if (!ts.isFunctionLike(fn)) return [];
    const body = (fn as ts.FunctionLikeDeclaration).body;
    if (!body) return [];
    if (!ts.isBlock(body)) return values(body);
    const found: Value[] = [];
    const visit = (node: ts.Node): void => {
      if (ts.isReturnStatement(node) && node.expression) found.push(...values(node.expression));
      else if (!ts.isFunctionLike(node)) ts.forEachChild(node, visit);
    };
    visit(body);
    return found;
  }

  function member(value: Value, key: string): Value[] {
    if (isList(value)) return [];
    if (ts.isObjectLiteralExpression(value))
      return value.properties.flatMap((property) => {
        if (ts.isPropertyAssignment(property))
          return nameOf(property.name) === key ? values(property.initializer) : [];
        if (ts.isShorthandPropertyAssignment(property))
          return property.name.text === key ? values(property.name) : [];
        if (ts.isSpreadAssignment(property))
          return values(property.expression).flatMap((v) => member(v, key));
        return [];
      });
    if (ts.isArrayLiteralExpression(value)) {
      const element = /^\d+$/.test(key) ? value.elements[Number(key)] : undefined;
      return element ? values(element) : [];
    }
    if (ts.isJsxAttributes(value))
      return value.properties.flatMap((attribute) => {
        if (!ts.isJsxAttribute(attribute) || attribute.name.getText() !== key) return [];
        const init = attribute.initializer;
        if (!init) return [];
        if (ts.isStringLiteral(init)) return [init];
        return ts.isJsxExpression(init) && init.expression ? values(init.expression) : [];
      });
    return [];
  }

  function allMembers(value: Value): Value[] {
    if (isList(value)) return value.items;
    if (ts.isObjectLiteralExpression(value))
      return value.properties.flatMap((property) => {
        if (ts.isPropertyAssignment(property)) return values(property.initializer);
        if (ts.isShorthandPropertyAssignment(property)) return values(property.name);
        if (ts.isSpreadAssignment(property)) return values(property.expression).flatMap(allMembers);
        return [];
      });
    if (ts.isArrayLiteralExpression(value)) return elements(value);
    return [];
  }

  function elements(value: Value): Value[] {
    if (isList(value)) return value.items;
    if (!ts.isArrayLiteralExpression(value)) return [];
    return value.elements.flatMap((element) =>
      ts.isSpreadElement(element) ? values(element.expression).flatMap(elements) : values(element),
    );
  }

  /** [key, value] pairs of an object; the keys are ids and are not followed. */
  function entries(value: Value): Value[] {
    if (isList(value) || !ts.isObjectLiteralExpression(value)) return [];
    return value.properties.flatMap((property) =>
      ts.isPropertyAssignment(property)
        ? [ts.factory.createArrayLiteralExpression([ts.factory.createNull(), property.initializer])]
        : [],
    );
  }

  const result: SourceTexts = { texts: new Map(), built: [], unresolved: [] };
  for (const call of translateCalls) {
    const argument = call.arguments[0];
    if (!argument) continue;
    const text = unwrap(argument);
    if (
      ts.isTemplateExpression(text) ||
      (ts.isBinaryExpression(text) && text.operatorToken.kind === ts.SyntaxKind.PlusToken)
    ) {
      result.built.push(`${where(call)} ${text.getText()}`);
      continue;
    }
    const found = values(argument);
    const strings = found.filter(
      (v): v is ts.StringLiteral | ts.NoSubstitutionTemplateLiteral =>
        !isList(v) && (ts.isStringLiteral(v) || ts.isNoSubstitutionTemplateLiteral(v)),
    );
    if (strings.length === 0) result.unresolved.push(`${where(call)} ${text.getText()}`);
    for (const literal of strings)
      if (literal.text !== "" && !result.texts.has(literal.text))
        result.texts.set(literal.text, where(literal));
  }
  return result;
}
