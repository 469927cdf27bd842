<?php
// The run report: a form post of product, version and username; counts one run of the product and answers with
// the count so far as plain text (the game reads the leading number). Bad input gets a 4xx and counts nothing.
declare(strict_types=1);
ini_set('display_errors', '0');   // a failure answers in words below, never with PHP's error page

require __DIR__ . '/../../lib/run_counter.php';

function answer(int $status, string $text, array $headers = []): never
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    header('Cache-Control: no-store');
    foreach ($headers as $h) {
        header($h);
    }
    echo $text;
    exit;
}

if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
    answer(405, "Runs are reported with a form post.\n", ['Allow: POST']);
}
$config = crv_config();
$problem = crv_form_problem($config, $_POST);
if ($problem !== null) {
    answer(400, "Not counted: $problem.\n");
}
try {
    $count = crv_count_run($config, $_POST['product']);
} catch (Throwable $e) {
    error_log('crv: a run could not be counted: ' . $e->getMessage());
    answer(503, "Not counted: the server cannot count runs just now.\n");
}
answer(200, $count . "\n");
