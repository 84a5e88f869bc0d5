// The page's lint (scripts/check): the host's modules and the instructor page's run in the
// browser, the service worker in its own scope, the staging script in Node.
import js from '@eslint/js';
import globals from 'globals';

const page = 'platform/backends/web/page';
const classPage = 'tools/class/page';

export default [
  {
    files: [`${page}/**/*.js`, `${page}/**/*.mjs`, `${classPage}/**/*.js`, 'tools/check/*.mjs', 'tools/class/*.mjs'],
    ...js.configs.recommended,
    rules: {
      ...js.configs.recommended.rules,
      // A storage or permission refusal is an expected answer, not an error.
      'no-empty': ['error', { allowEmptyCatch: true }],
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
      eqeqeq: ['error', 'always', { null: 'ignore' }],
      'prefer-const': 'error',
      'no-var': 'error',
    },
  },
  { files: [`${page}/host/**/*.js`, `${classPage}/**/*.js`], languageOptions: { globals: globals.browser } },
  { files: [`${page}/sw.js`], languageOptions: { sourceType: 'script', globals: globals.serviceworker } },
  { files: [`${page}/**/*.mjs`, 'tools/check/*.mjs', 'tools/class/*.mjs'], languageOptions: { globals: globals.node } },
];
